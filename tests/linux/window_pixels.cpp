// kx_window_pixels NAME RRGGBB: a screenshot of the mapped top-level window called NAME, as the
// rig's test of the Linux agent takes it: prints "WIDTH HEIGHT COUNT", COUNT being the pixels
// within 16 of the colour in each channel. Exit status 1 when no such window is mapped (the
// names of those that are go to standard error).
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name the window manager would show (WM_NAME), or "".
std::string NameOf(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
  std::string name;
  if (reply != nullptr) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return name;
}

bool Near(unsigned a, unsigned b) {
  return (a > b ? a - b : b - a) <= 16;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kx_window_pixels NAME RRGGBB\n", stderr);
    return 2;
  }
  const std::string wanted = argv[1];
  const unsigned long colour = std::strtoul(argv[2], nullptr, 16);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  int status = 1;
  std::string seen;  // the names of the other mapped windows, for the message
  for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree) && status != 0; ++i) {
    const xcb_window_t window = xcb_query_tree_children(tree)[i];
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!mapped) continue;
    if (NameOf(c, window) != wanted) {
      seen += " \"" + NameOf(c, window) + "\"";
      continue;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry == nullptr) continue;
    // The screen's pixels where the window is: what a screenshot shows.
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, geometry->x,
                                          geometry->y, geometry->width, geometry->height, ~0u),
                            nullptr);
    if (image != nullptr && image->depth == 24) {
      const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
      const int count = xcb_get_image_data_length(image) / 4;
      int matching = 0;
      for (int p = 0; p < count; ++p) {
        matching += Near((pixels[p] >> 16) & 0xFF, (colour >> 16) & 0xFF) &&
                    Near((pixels[p] >> 8) & 0xFF, (colour >> 8) & 0xFF) &&
                    Near(pixels[p] & 0xFF, colour & 0xFF);
      }
      std::printf("%u %u %d\n", geometry->width, geometry->height, matching);
      status = 0;
    }
    std::free(image);
    std::free(geometry);
  }
  std::free(tree);
  xcb_disconnect(c);
  if (status != 0)
    std::fprintf(stderr, "kx_window_pixels: no window \"%s\"; mapped:%s\n", wanted.c_str(),
                 seen.c_str());
  return status;
}
