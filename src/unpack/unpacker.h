// Unpacker: the method-29 decoder. One instance serves a whole extraction run: each solid
// file continues the window, tables, distances, filters and PPM model of the one before.
//
// It does not pause and resume: Decompress runs a whole file, pulling packed bytes from the
// channel into a 32 KB input buffer when the read position passes RefillMark, and pushing
// output from the 4 MB window only in large pieces (FlushWindow). Nothing is reported here;
// a damaged stream ends the file early and the caller's size and CRC checks catch it.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"
#include "unpack/bit_reader.h"
#include "unpack/decode_table.h"
#include "unpack/filter_queue.h"
#include "unpack/filter_vm.h"
#include "unpack/ppm_model.h"
#include "unpack/unpack_channel.h"

enum class BlockKind : u8 { Lz = 0, Ppm = 1 };

class Unpacker {
 public:
  static constexpr u32 kWindowSize = 0x400000;
  static constexpr u32 kWindowMask = kWindowSize - 1;
  // The longest LZ match is 260 bytes (length slot 27 with all extra bits and both distance
  // bonuses). The main loop flushes once fewer free bytes than this remain before FlushedPos,
  // so no match can overwrite bytes that are still unwritten.
  static constexpr u32 kWindowMargin = 260;
  // The main loop refills once BytePos passes InputEnd - 30: one pass of the loop reads at
  // most 8 bytes, so every peek of the pass stays inside the buffer.
  static constexpr i32 kRefillMargin = 30;
  static constexpr u32 kTableLengths = 404;  // 299 + 60 + 17 + 28

  explicit Unpacker(UnpackChannel& channel);
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Adopts `external` (4 MB, kept by the caller) as the window, or allocates one when it is
  // null; then a non-solid reset. Called once after construction.
  void AttachWindow(u8* external = nullptr);
  // Decodes one file. `method` is the header's unpack version: 29 and 36 decode, anything
  // else produces no output. Set OutputLimit first.
  void Decompress(u32 method, bool solid);

  // --- Stream operations, shared with the PPM and filter code -------------------------------
  void ResetDecoder(bool solid);
  void DecodeStream(bool solid);
  [[nodiscard]] bool RefillInput();
  u8 ReadInputByte();
  [[nodiscard]] bool ReadCodeTables();
  [[nodiscard]] bool ReadBlockEnd();
  void CopyMatch(u32 length, u32 distance);
  void PushDistance(u32 distance) {
    RecentDistances[3] = RecentDistances[2];
    RecentDistances[2] = RecentDistances[1];
    RecentDistances[1] = RecentDistances[0];
    RecentDistances[0] = distance;
  }
  void FlushWindow();
  void WriteWindowRange(u32 start, u32 end);
  void EmitOutput(const u8* data, u32 size);

  // PPM blocks (ppm_block.cpp).
  [[nodiscard]] bool StartPpmBlock();
  // One step of the main loop in a PPM block; false leaves the loop (final flush follows).
  [[nodiscard]] bool PpmStep();
  // The next PPM-coded byte, or -1 after corrupt data (the model is then reset and the block
  // mode is Lz again); PPM filter records read their bytes through it too.
  [[nodiscard]] int NextPpmByte();
  void CopyPpmMatch(u32 length, u32 distance);

  // Filters (filter_queue.cpp).
  [[nodiscard]] bool ReadFilterRecordLz();
  [[nodiscard]] bool ReadFilterRecordPpm();
  void ClearFilters();
  // Runs an invocation whose block is already at filter memory address 0.
  FilterResult RunInvocation(FilterInvocation& invocation);

  // --- State ---------------------------------------------------------------------------------
  BitReader Input;
  UnpackChannel& Channel;
  PpmModel Ppm;
  u32 PpmEscape = 2;
  FilterVM Vm;
  DynArray<FilterDefinition*> FilterDefinitions;
  DynArray<FilterInvocation*> PendingFilters;  // stream order; empty slots are null
  DynArray<u32> LastFilterLengths;
  u32 LastFilterNumber = 0;
  bool TablesValid = false;
  DecodeTable MainTable{};
  DecodeTable DistanceTable{};
  DecodeTable LowDistanceTable{};
  DecodeTable RepeatLengthTable{};
  DecodeTable LengthCodeTable{};
  u32 RecentDistances[4] = {};  // most recent first
  u32 LastDistance = 0;
  u32 LastLength = 0;
  u32 WindowPos = 0;   // where the next byte is decoded
  u32 FlushedPos = 0;  // output is written up to here
  i32 InputEnd = 0;
  i32 RefillMark = 0;
  u8 PreviousLengths[kTableLengths] = {};
  BlockKind BlockMode = BlockKind::Lz;
  u8* Window = nullptr;
  bool ExternalWindow = false;
  i64 OutputLimit = 0;
  i64 OutputCount = 0;  // counts sizes before clipping to OutputLimit
  u32 LastLowDistance = 0;
  i32 LowDistanceRepeat = 0;

 private:
  enum class LoopExit { SwitchBlock, Leave, Stop };
  LoopExit DecodeLzBlock();
  LoopExit DecodePpmBlock();
};
