// The element index against pugixml's default parse of the same document, and the text
// decoder against a plain read of the same file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"
#include "text/text_file.h"
#include "text/xml_document.h"

namespace {

// About 10 MB of XML as a language or profile file would look, scaled up: nested elements with
// attributes, text with a little non-ASCII, comments, an empty element now and then.
const std::string& GeneratedXml() {
  static const std::string xml = [] {
    // The fixed seed makes every run generate the same document, so timings compare across runs.
    std::mt19937 random(7);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings version=\"1\">\n";
    const char* words[] = {"Profile", "keyboard", "lighting", "macro", "Écran", "mode", "Taste"};
    int id = 0;
    // The check runs only between languages, so the text ends a little past 10,000,000 bytes, plus
    // the closing tag.
    while (out.size() < 10'000'000) {
      // The language id is the running string count, which grows by 160 per language (20 groups of
      // 8), so languages are l0, l160, l320 and so on.
      out += "  <Language id=\"l" + std::to_string(id) + "\" name=\"Language " +
             std::to_string(id) + "\">\n";
      out += "    <!-- strings of language " + std::to_string(id) + " -->\n";
      for (int group = 0; group < 20; ++group) {
        out += "    <Group name=\"g" + std::to_string(group) + "\">\n";
        for (int s = 0; s < 8; ++s) {
          out += "      <String id=\"s" + std::to_string(++id) + "\" kind=\"label\">";
          for (int w = 0; w < 4; ++w)
            out += std::string(words[random() % 7]) + " ";
          out += "%d</String>\n";
        }
        out += "      <Separator/>\n    </Group>\n";
      }
      out += "  </Language>\n";
    }
    out += "</Strings>\n";
    return out;
  }();
  return xml;
}

void BM_IndexDocument(benchmark::State& state) {
  const std::string& xml = GeneratedXml();
  kx::text::XmlDocument doc;
  // The UTF-8 to UTF-16 conversion happens once, outside the timed loop, so only indexing is
  // timed.
  doc.Text = kx::FromUtf8(xml);
  for (auto _ : state) {
    doc.Result.clear();
    bool wellFormed = doc.IndexDocument();
    benchmark::DoNotOptimize(wellFormed);
  }
  // One more index after the timed loop checks well-formedness and leaves the index in place for
  // the element counter.
  if (!doc.IndexDocument()) state.SkipWithError("generated document is not well-formed");
  state.counters["elements"] = doc.NextFree() - 1;
  // Bytes count the UTF-8 source, not the UTF-16 text, so the throughput compares directly with
  // pugixml's.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_IndexDocument)->Unit(benchmark::kMillisecond);

void BM_PugixmlParse(benchmark::State& state) {
  const std::string& xml = GeneratedXml();
  for (auto _ : state) {
    // A fresh document on each pass means the timing includes building and freeing pugixml's tree.
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    benchmark::DoNotOptimize(result.status);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// A simulated desktop with the generated document as a UTF-8 file in the program folder.
struct FileFixture {
  kx::sim::TempFolder temp{"kestrix-bench"};
  // Members initialise in declaration order, so the temp folder exists before the desktop takes
  // its path.
  kx::sim::Desktop desktop{{temp.Path()}};
  std::u16string path = desktop.ProgramFolder() + u"\\Strings.xml";
  FileFixture() {
    // The file is written through the host path; path is the same file as the simulated desktop
    // names it.
    std::ofstream(desktop.HostProgramFolder() / "Strings.xml", std::ios::binary) << GeneratedXml();
  }
};

void BM_LoadTextFile(benchmark::State& state) {
  FileFixture fixture;
  // Both strings are reused across passes, so their earlier capacity can spare some allocation.
  std::u16string text, result;
  for (auto _ : state) {
    bool ok = kx::text::LoadTextFile(fixture.path, text, &result);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GeneratedXml().size()));
}
BENCHMARK(BM_LoadTextFile)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  FileFixture fixture;
  std::vector<char> buffer;
  for (auto _ : state) {
    auto stream = kx::os::Files().OpenRead(fixture.path);
    buffer.resize(static_cast<std::size_t>(stream->Size()));
    std::size_t n = stream->Read(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(n);
  }
  // The file is written in binary, so its size equals GeneratedXml().size().
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GeneratedXml().size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
