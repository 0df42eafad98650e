// SubAllocator: the PPM model's memory, one block of S bytes split into a text area that
// grows upward from the block start and a units area of 12-byte units for contexts and
// state arrays. References are 32-bit byte offsets from the block start (0 = none), so the
// record layout and the unit accounting are the same on every platform; the moments at which
// the model runs out of memory, and therefore the decoded bytes, depend on exactly that.
// It does not know what the records mean; the model writes them.
#pragma once
#include <cstring>

#include "base/types.h"

class SubAllocator {
 public:
  static constexpr u32 kUnitSize = 12;
  static constexpr int kIndexCount = 38;

  SubAllocator() = default;
  SubAllocator(const SubAllocator&) = delete;
  SubAllocator& operator=(const SubAllocator&) = delete;
  ~SubAllocator() { Release(); }

  // Holds a block for `bytes` of model memory (1 MB .. 256 MB), reusing the current block when
  // its size is the same. Running out of memory is the fatal out-of-memory error.
  void Reserve(u32 bytes);
  void Release();
  u32 Size() const { return size_; }
  bool Held() const { return base_ != nullptr; }

  // Becomes a copy of `other` (memory contents and every pointer); for the packer, which
  // tries a block and may take it back.
  void CopyFrom(const SubAllocator& other);

  // Empties the free lists and lays out the areas again; the contents are left as they are.
  void Init();

  // Each returns the offset of a block, or 0 when the memory is exhausted.
  u32 AllocContext();
  u32 AllocUnits(u32 units);
  // Grows a state array by one unit, moving it when its size class changes.
  u32 ExpandUnits(u32 block, u32 oldUnits);
  u32 ShrinkUnits(u32 block, u32 oldUnits, u32 newUnits);
  void FreeUnits(u32 block, u32 units) { InsertNode(block, UnitsToIndex(units)); }

  u8* Base() const { return base_; }
  // The heap end bounds every reference the decoder follows: records start at or below it,
  // and one spare unit above it keeps a record that starts there inside the allocation.
  u32 HeapEnd() const { return heapEnd_; }
  u32 TextLimit() const { return textLimit_; }

  // The text area: symbols written in order, read back through raw successors.
  u32 pText = 0;

  static u32 IndexToUnits(int index) { return kIndexToUnits[index]; }
  static int UnitsToIndex(u32 units) { return kUnitsToIndex[units - 1]; }

 private:
  static const u8 kIndexToUnits[kIndexCount];
  static const u8 kUnitsToIndex[128];

  u32 Load32(u32 off) const {
    u32 v;
    std::memcpy(&v, base_ + off, 4);
    return v;
  }
  void Store32(u32 off, u32 v) { std::memcpy(base_ + off, &v, 4); }
  u16 Load16(u32 off) const {
    u16 v;
    std::memcpy(&v, base_ + off, 2);
    return v;
  }
  void Store16(u32 off, u16 v) { std::memcpy(base_ + off, &v, 2); }

  // A free block keeps its list link at byte 4; during gluing bytes 0..1 hold the stamp,
  // 2..3 the size in units, 4..7 and 8..11 the ring links.
  void InsertNode(u32 block, int index) {
    Store32(block + 4, freeList_[index]);
    freeList_[index] = block;
  }
  u32 RemoveNode(int index) {
    u32 block = freeList_[index];
    freeList_[index] = Load32(block + 4);
    return block;
  }
  void SplitBlock(u32 block, int oldIndex, int newIndex);
  void GlueFreeBlocks();
  u32 AllocUnitsRare(int index);

  u8* base_ = nullptr;
  u32 size_ = 0;
  u32 heapEnd_ = 0;
  u32 textLimit_ = 0;
  u32 unitsStart_ = 0;
  u32 loUnit_ = 0;
  u32 hiUnit_ = 0;
  u32 freeList_[kIndexCount] = {};
  u8 glueCount_ = 0;
};
