// The element index on documents shaped to make end-tag matching or repairs expensive: deep
// nesting followed by end tags that no open element answers to (in several disguises), end
// tags that each close a run of unended elements, and nesting that never ends. Sizes are in
// MiB of text (UTF-16 units).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "text/encoding_flags.h"
#include "text/xml_document.h"

namespace {

using kx::text::XmlDocument;

enum class Shape {
  StrayEndTags,       // <a> nested, then </b>
  StrayPrefixNames,   // <a[b=c> nested, then </a[b=>: a cut that is no name boundary
  StrayIgnoringCase,  // <Ab> nested, then </aBc>, names compared ignoring case
  StrayLongNames,     // 62-unit names nested, then end tags differing in the last unit
  ClosingUnended,     // <a> nested, then blocks of 64 <b> closed by one </a>
  UnendedAtEnd,       // <a> nested and never ended
  WellFormedDeep,     // <a> nested, then as many </a>
};

struct Document {
  std::u16string text;
  std::uint32_t flags = 0;
};

void FillWith(std::u16string& text, std::u16string_view piece, std::size_t units) {
  while (text.size() + piece.size() <= units)
    text += piece;
}

// Opening pieces to half the size, then closing pieces to the whole.
Document Nested(std::u16string_view opening, std::u16string_view closing, std::size_t units) {
  Document doc;
  doc.text.reserve(units);
  FillWith(doc.text, opening, units / 2);
  FillWith(doc.text, closing, units);
  return doc;
}

Document Build(Shape shape, std::size_t units) {
  switch (shape) {
    case Shape::StrayEndTags:
      return Nested(u"<a>", u"</b>", units);
    case Shape::StrayPrefixNames:
      return Nested(u"<a[b=c>", u"</a[b=>", units);
    case Shape::StrayIgnoringCase: {
      Document doc = Nested(u"<Ab>", u"</aBc>", units);
      doc.flags = kx::text::IgnoreCase;
      return doc;
    }
    case Shape::StrayLongNames: {
      const std::u16string stem(60, u'n');
      return Nested(u"<" + stem + u"xx>", u"</" + stem + u"xy>", units);
    }
    case Shape::ClosingUnended: {
      Document doc;
      FillWith(doc.text, u"<a>", units / 4);
      std::u16string block;
      FillWith(block, u"<b>", 64 * 3);
      block += u"</a>";
      FillWith(doc.text, block, units);
      return doc;
    }
    case Shape::UnendedAtEnd: {
      Document doc;
      FillWith(doc.text, u"<a>", units);
      return doc;
    }
    case Shape::WellFormedDeep:
      return Nested(u"<a>", u"</a>", units);
  }
  return {};
}

void BM_IndexShape(benchmark::State& state, Shape shape) {
  const auto units = static_cast<std::size_t>(state.range(0)) << 20;
  const Document built = Build(shape, units);
  XmlDocument doc;
  doc.Text = built.text;
  doc.Flags = built.flags;
  for (auto _ : state) {
    doc.Result.clear();
    bool wellFormed = doc.IndexDocument();
    benchmark::DoNotOptimize(wellFormed);
  }
  state.counters["elements"] = doc.NextFree() - 1;
  state.counters["comparisons"] = static_cast<double>(doc.EndTagComparisons());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.Text.size() * 2));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("MiB")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_IndexShape, StrayEndTags, Shape::StrayEndTags)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, StrayPrefixNames, Shape::StrayPrefixNames)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, StrayIgnoringCase, Shape::StrayIgnoringCase)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, StrayLongNames, Shape::StrayLongNames)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, ClosingUnended, Shape::ClosingUnended)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, UnendedAtEnd, Shape::UnendedAtEnd)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_IndexShape, WellFormedDeep, Shape::WellFormedDeep)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
