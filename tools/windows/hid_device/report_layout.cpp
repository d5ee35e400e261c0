/*
 * Works out, from an interface's link-collection nodes and declared reports alone, which top-level
 * collections it holds and which input, output and feature report ids each one declares. The
 * result then decides which transfer a read or write of an id takes, and TransferBuffer pads the
 * caller's bytes to the report length that transfer uses.
 */
#include "report_layout.h"

#include <algorithm>

namespace kx::hid_device {

namespace {

// Any kind other than input or output falls out of the switch and lands in featureIds.
std::set<std::uint8_t>& IdsOf(TopLevelCollection& collection, ReportKind kind) {
  switch (kind) {
    case ReportKind::kInput:
      return collection.inputIds;
    case ReportKind::kOutput:
      return collection.outputIds;
    case ReportKind::kFeature:
      break;
  }
  return collection.featureIds;
}

}  // namespace

std::vector<TopLevelCollection> TopLevelCollections(std::span<const LinkNode> nodes,
                                                    std::span<const DeclaredReport> reports,
                                                    std::uint16_t usage, std::uint16_t usagePage) {
  std::vector<TopLevelCollection> collections;
  // The top-level nodes (node 0 and its siblings) and, for every node, the top-level one it
  // lies in once known.
  std::vector<int> topOf(nodes.size(), -1);
  std::vector<std::uint16_t> tops;
  // Follows the sibling chain from node 0; it stops at a sibling of 0, an index past the end, or a
  // node already taken, so a looping chain cannot run forever.
  for (std::size_t node = 0; node < nodes.size() && topOf[node] < 0;) {
    topOf[node] = static_cast<int>(tops.size());
    tops.push_back(static_cast<std::uint16_t>(node));
    if (nodes[node].nextSibling == 0) break;
    node = nodes[node].nextSibling;
  }
  // Wine case: application collections whose parent is node 0 become top-level collections of
  // their own, so reports beneath them stop there and not at node 0.
  if (!nodes.empty() && nodes[0].collectionType == kApplicationCollection) {
    for (std::size_t node = 1; node < nodes.size(); ++node) {
      if (topOf[node] < 0 && nodes[node].parent == 0 &&
          nodes[node].collectionType == kApplicationCollection) {
        topOf[node] = static_cast<int>(tops.size());
        tops.push_back(static_cast<std::uint16_t>(node));
      }
    }
  }
  for (std::uint16_t top : tops)
    collections.push_back(TopLevelCollection{nodes[top].usage, nodes[top].usagePage, {}, {}, {}});
  // With no link nodes, the single fallback collection takes the caller's usage and gets every
  // report.
  if (collections.empty()) collections.push_back(TopLevelCollection{usage, usagePage, {}, {}, {}});
  for (const DeclaredReport& report : reports) {
    // Walk up to the top-level node; a broken chain lands in the first collection.
    int top = -1;
    std::size_t node = report.linkCollection;
    // The step bound of nodes.size() + 1 ends a cyclic parent chain. For example, node 5 with
    // parent 2 and parent 0 reaches topOf[0] == 0, so its report goes to collection 0.
    for (std::size_t steps = 0; node < nodes.size() && steps <= nodes.size(); ++steps) {
      if (topOf[node] >= 0) {
        top = topOf[node];
        break;
      }
      node = nodes[node].parent;
    }
    // Top stays -1 when the link index is out of range or the walk never reaches a top-level node.
    IdsOf(collections[top >= 0 ? static_cast<std::size_t>(top) : 0], report.kind).insert(report.id);
  }
  return collections;
}

Transfer WriteTransfer(const TopLevelCollection& collection, std::uint8_t id,
                       std::uint16_t outputLength, std::uint16_t featureLength) {
  // A length of 0 means the interface has no reports of that kind, so a declared id is still
  // refused. Output is preferred over feature.
  if (collection.outputIds.count(id) != 0 && outputLength > 0) return Transfer::kOutput;
  if (collection.featureIds.count(id) != 0 && featureLength > 0) return Transfer::kFeature;
  return Transfer::kNone;
}

Transfer ReadTransfer(const TopLevelCollection& collection, std::uint8_t id,
                      std::uint16_t inputLength, std::uint16_t featureLength) {
  // Feature is preferred over input for reads.
  if (collection.featureIds.count(id) != 0 && featureLength > 0) return Transfer::kFeature;
  if (collection.inputIds.count(id) != 0 && inputLength > 0) return Transfer::kInput;
  return Transfer::kNone;
}

std::optional<std::vector<std::uint8_t>> TransferBuffer(std::span<const std::uint8_t> bytes,
                                                        std::uint16_t reportLength) {
  // Empty bytes are refused, and so is anything when reportLength is 0. For example, 3 bytes with
  // a length of 8 give those 3 bytes followed by 5 zeros.
  if (bytes.empty() || bytes.size() > reportLength) return std::nullopt;
  std::vector<std::uint8_t> buffer(reportLength, 0);
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return buffer;
}

}  // namespace kx::hid_device
