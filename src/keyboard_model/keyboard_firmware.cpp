/*
 * Turns the reports the host writes into changes to the modelled keyboard memory, and answers the
 * two queries. Receive checks the report against the collection with Accepts and routes it by
 * report id. Option reports (07) set an option or arm a pending query, which Answer consumes
 * exactly once. Command reports (0A) set the mode or lighting, or open a chunk run (04 matrix, 05
 * macro). The 0B and 0C chunk reports that follow fill that run in the place its header chose, so
 * a header must come before its chunks.
 */
#include "keyboard_model/keyboard_firmware.h"

#include <algorithm>

namespace kx::keyboard {

namespace {

// Reports are fixed-length on the wire: a byte past the end of a short one reads as zero.
BYTE At(std::span<const BYTE> report, std::size_t offset) {
  return offset < report.size() ? report[offset] : 0;
}

// Byte order on the wire is red, green, blue: bytes 10 20 30 give 0x00302010, matching COLORREF's
// 0x00BBGGRR.
COLORREF ColourAt(std::span<const BYTE> report, std::size_t offset) {
  return static_cast<COLORREF>(At(report, offset)) |
         (static_cast<COLORREF>(At(report, offset + 1)) << 8) |
         (static_cast<COLORREF>(At(report, offset + 2)) << 16);
}

bool IsMode(BYTE mode) {
  return mode < kKeyboardModeCount;
}

// Matrix codes travel as code + 1; 0 names no key.
std::optional<BYTE> MatrixCodeFromWire(BYTE wire) {
  // Wire 1 becomes matrix code 0 and wire 138 becomes 137; 0 and anything above 138 name no cell.
  if (wire == 0 || wire > kMatrixCellCount) return std::nullopt;
  return static_cast<BYTE>(wire - 1);
}

}  // namespace

bool KeyboardFirmware::Accepts(WORD usage, BYTE reportId) {
  switch (usage) {
    case 2:
      return reportId == kOptionReport || reportId == kCommandReport;
    case 3:
      return reportId == kMatrixChunkReport;
    case 4:
      return reportId == kMacroChunkReport;
    default:
      return false;
  }
}

void KeyboardFirmware::Receive(WORD usage, std::span<const BYTE> report) {
  // The length check guarantees that bytes 0 and 1 exist for the unchecked reads below. Accepts
  // drops, for example, a 0B written to collection 2.
  if (report.size() < 2 || !Accepts(usage, report[0])) return;
  switch (report[0]) {
    case kOptionReport:
    case kCommandReport:
      ReceiveCommand(report);
      break;
    case kMatrixChunkReport:
      ReceiveMatrixChunk(report);
      break;
    case kMacroChunkReport:
      ReceiveMacroChunk(report);
      break;
    default:
      break;
  }
}

void KeyboardFirmware::ReceiveCommand(std::span<const BYTE> report) {
  const BYTE command = report[1];
  const BYTE mode = At(report, 2);
  // On an option report, byte 2 is the option's value. A second query replaces any earlier one
  // that has not been read yet.
  if (report[0] == kOptionReport) {
    switch (command) {
      case kQueryVersion:
      case kQueryMode:
        pendingQuery_ = command;
        break;
      case 0x01:
        memory_.pollingRateMask = mode;
        break;
      case 0x11:
        memory_.keyMode = mode;
        break;
      default:
        break;
    }
    return;
  }
  switch (command) {
    case 0x03:
      // Wire 6 selects PC mode 0. Values 7 and above leave the mode unchanged.
      if (mode == kWireModeZero) {
        memory_.mode = 0;
      } else if (IsMode(mode)) {
        memory_.mode = mode;
      }
      break;
    case 0x04:
      // The reset happens before validation, so an invalid header also closes any run in progress,
      // and the chunks after it are refused.
      matrixRun_ = ChunkRun{};
      matrixRun_.open = IsMode(mode);
      matrixRun_.mode = mode;
      break;
    case 0x05: {
      macroRun_ = ChunkRun{};
      std::optional<BYTE> code = MatrixCodeFromWire(At(report, 3));
      // A header with a bad mode or no key leaves the run closed and creates no macro entry.
      if (!IsMode(mode) || !code) break;
      macroRun_.open = true;
      macroRun_.mode = mode;
      macroRun_.matrixCode = *code;
      // A key's macro exists from its first header on; chunks overwrite it in place.
      memory_.modes[mode].macros.try_emplace(*code);
      break;
    }
    case 0x0A:
      if (IsMode(mode)) memory_.modes[mode].lightEffect = At(report, 3);
      break;
    case 0x0B:
      if (IsMode(mode)) memory_.modes[mode].lightColor = ColourAt(report, 4);
      break;
    case 0x0C: {
      std::optional<BYTE> code = MatrixCodeFromWire(At(report, 3));
      if (IsMode(mode) && code) memory_.modes[mode].keyColors[*code] = ColourAt(report, 4);
      break;
    }
    case 0x0F:
      ++memory_.command0FCount;
      break;
    default:
      break;
  }
}

namespace {

// Takes chunk `chunk` of a run of `count`: whether it belongs to the run, and keeps track of
// whether the run is still complete and in order.
template <typename Run>
bool TakeChunk(Run& run, std::size_t chunk, std::size_t count) {
  // Chunks are numbered from 1. With chunks 1, 2 and 4, chunk 4 finds nextChunk 3 and clears
  // inOrder; a repeated chunk does the same.
  if (!run.open || chunk == 0 || chunk > count) return false;
  if (chunk != run.nextChunk) run.inOrder = false;
  run.nextChunk = chunk + 1;
  return true;
}

// Copies the chunk's six data bytes to their place in a block; bytes past the block's end (the
// tail of the last macro chunk) have nowhere to go.
template <std::size_t N>
void StoreChunk(std::array<BYTE, N>& block, std::size_t chunk, std::span<const BYTE> report) {
  // Chunk 1 covers bytes 0-5, taken from report offsets 2-7. Macro chunk 41 starts at byte 240, so
  // only bytes 240 and 241 fit.
  const std::size_t start = (chunk - 1) * kChunkDataBytes;
  for (std::size_t i = 0; i < kChunkDataBytes && start + i < N; ++i) {
    block[start + i] = At(report, 2 + i);
  }
}

}  // namespace

void KeyboardFirmware::ReceiveMatrixChunk(std::span<const BYTE> report) {
  const std::size_t chunk = report[1];
  if (!TakeChunk(matrixRun_, chunk, kMatrixChunkCount)) return;
  ModeMemory& mode = memory_.modes[matrixRun_.mode];
  StoreChunk(mode.keyMatrix, chunk, report);
  // The last chunk always closes the run, but only a run with every chunk in order counts as a
  // write.
  if (chunk == kMatrixChunkCount) {
    if (matrixRun_.inOrder) ++mode.keyMatrixWrites;
    matrixRun_.open = false;
  }
}

void KeyboardFirmware::ReceiveMacroChunk(std::span<const BYTE> report) {
  const std::size_t chunk = report[1];
  if (!TakeChunk(macroRun_, chunk, kMacroChunkCount)) return;
  ModeMemory& mode = memory_.modes[macroRun_.mode];
  StoreChunk(mode.macros[macroRun_.matrixCode], chunk, report);
  if (chunk == kMacroChunkCount) {
    if (macroRun_.inOrder) ++mode.macroWrites[macroRun_.matrixCode];
    macroRun_.open = false;
  }
}

bool KeyboardFirmware::Answer(WORD usage, std::span<BYTE> buffer) {
  // An answer requires collection 2, a buffer asking for report 07, and a waiting query. Clearing
  // the query before filling the buffer makes each query answerable once.
  if (usage != 2 || buffer.empty() || buffer[0] != kOptionReport || !pendingQuery_) return false;
  const BYTE query = *pendingQuery_;
  pendingQuery_.reset();
  // Byte 0, the report id, is kept. Every byte past the answer reads as zero.
  std::fill(buffer.begin() + 1, buffer.end(), BYTE{0});
  std::array<BYTE, 3> answer{query, 0, 0};
  if (query == kQueryVersion) {
    answer[1] = memory_.firmwareMajor;
    answer[2] = memory_.firmwareMinor;
  } else {
    answer[1] = WireMode(memory_.mode);
  }
  // A short buffer truncates the answer: a 2-byte buffer gets only the query byte.
  for (std::size_t i = 0; i < answer.size() && i + 1 < buffer.size(); ++i) {
    buffer[i + 1] = answer[i];
  }
  return true;
}

}  // namespace kx::keyboard
