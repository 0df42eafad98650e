#include "unpack/sub_allocator.h"

#include <array>
#include <cstdlib>

#include "base/error_state.h"

namespace {

// Size classes in units: 4 steps of 1 from 1, 4 of 2, 4 of 3, then 26 of 4 (up to 128).
constexpr std::array<u8, SubAllocator::kIndexCount> MakeIndexToUnits() {
  std::array<u8, SubAllocator::kIndexCount> t{};
  int units = 0, i = 0;
  const int steps[4] = {1, 2, 3, 4}, counts[4] = {4, 4, 4, 26};
  for (int g = 0; g < 4; g++)
    for (int k = 0; k < counts[g]; k++) t[size_t(i++)] = u8(units += steps[g]);
  return t;
}
constexpr auto kIndexToUnitsTable = MakeIndexToUnits();
static_assert(kIndexToUnitsTable[11] == 24 && kIndexToUnitsTable[12] == 28 &&
              kIndexToUnitsTable[37] == 128);

// The smallest class that holds n units, stored at n - 1.
constexpr std::array<u8, 128> MakeUnitsToIndex() {
  std::array<u8, 128> t{};
  int index = 0;
  for (int n = 1; n <= 128; n++) {
    while (kIndexToUnitsTable[size_t(index)] < n) index++;
    t[size_t(n - 1)] = u8(index);
  }
  return t;
}
constexpr auto kUnitsToIndexTable = MakeUnitsToIndex();

constexpr u32 kUnit = SubAllocator::kUnitSize;
constexpr u16 kGlueStamp = 0xFFFF;

}  // namespace

const u8 SubAllocator::kIndexToUnits[kIndexCount] = {
#define X(i) kIndexToUnitsTable[i]
    X(0),  X(1),  X(2),  X(3),  X(4),  X(5),  X(6),  X(7),  X(8),  X(9),  X(10), X(11), X(12),
    X(13), X(14), X(15), X(16), X(17), X(18), X(19), X(20), X(21), X(22), X(23), X(24), X(25),
    X(26), X(27), X(28), X(29), X(30), X(31), X(32), X(33), X(34), X(35), X(36), X(37)};
#undef X

const u8 SubAllocator::kUnitsToIndex[128] = {
#define X(i) kUnitsToIndexTable[i]
#define X8(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7)
    X8(0),  X8(8),  X8(16), X8(24), X8(32), X8(40),  X8(48),  X8(56),
    X8(64), X8(72), X8(80), X8(88), X8(96), X8(104), X8(112), X8(120)};
#undef X8
#undef X

void SubAllocator::Reserve(u32 bytes) {
  if (base_ != nullptr && size_ == bytes) return;
  Release();
  // One unit more than the units need: the glue ring's head lives there, and a record that
  // starts at the heap end still lies inside the block.
  size_t allocated = (size_t(bytes) / kUnit + 2) * kUnit;
  // Zeroed so that nothing the model could read is left over from elsewhere in the process.
  base_ = static_cast<u8*>(std::calloc(allocated, 1));
  if (base_ == nullptr) reportMemoryError();
  size_ = bytes;
  heapEnd_ = u32(allocated - kUnit);
}

void SubAllocator::Release() {
  std::free(base_);
  base_ = nullptr;
  size_ = 0;
  heapEnd_ = 0;
}

void SubAllocator::CopyFrom(const SubAllocator& other) {
  if (other.base_ == nullptr) {
    Release();
    return;
  }
  Reserve(other.size_);
  std::memcpy(base_, other.base_, size_t(heapEnd_) + kUnit);
  pText = other.pText;
  textLimit_ = other.textLimit_;
  unitsStart_ = other.unitsStart_;
  loUnit_ = other.loUnit_;
  hiUnit_ = other.hiUnit_;
  std::memcpy(freeList_, other.freeList_, sizeof freeList_);
  glueCount_ = other.glueCount_;
}

void SubAllocator::Init() {
  for (u32& head : freeList_) head = 0;
  u32 size2 = 84 * (size_ / 8 / 12);
  u32 size1 = size_ - size2;
  pText = 0;
  textLimit_ = size1;
  // Units sit on a whole unit 1..12 bytes above the text limit; every decision is taken
  // against the text limit, which keeps them identical to a layout without that gap.
  unitsStart_ = loUnit_ = kUnit * (size1 / kUnit + 1);
  hiUnit_ = loUnit_ + size2;
  glueCount_ = 0;
}

void SubAllocator::SplitBlock(u32 block, int oldIndex, int newIndex) {
  u32 diff = IndexToUnits(oldIndex) - IndexToUnits(newIndex);
  u32 rest = block + IndexToUnits(newIndex) * kUnit;
  int i = UnitsToIndex(diff);
  if (IndexToUnits(i) != diff) {
    i--;
    InsertNode(rest, i);
    rest += IndexToUnits(i) * kUnit;
    diff -= IndexToUnits(i);
  }
  InsertNode(rest, UnitsToIndex(diff));
}

// Merges physically adjacent free blocks and files them again. The order of every list
// operation decides which block later allocations get, so it follows the model's original
// order exactly: ring insertion at the front, lists 0..37 head to tail, merge in ring order.
void SubAllocator::GlueFreeBlocks() {
  const u32 head = heapEnd_;  // sentinel of the ring, in the spare unit
  auto next = [&](u32 n) { return Load32(n + 4); };
  auto prev = [&](u32 n) { return Load32(n + 8); };
  auto setNext = [&](u32 n, u32 v) { Store32(n + 4, v); };
  auto setPrev = [&](u32 n, u32 v) { Store32(n + 8, v); };
  auto unlink = [&](u32 n) {
    setNext(prev(n), next(n));
    setPrev(next(n), prev(n));
  };

  // A free block right below the untouched gap must not swallow it.
  if (loUnit_ != hiUnit_) base_[loUnit_] = 0;

  setNext(head, head);
  setPrev(head, head);
  for (int i = 0; i < kIndexCount; i++) {
    while (freeList_[i] != 0) {
      u32 p = RemoveNode(i);
      u32 first = next(head);
      setNext(p, first);
      setPrev(p, head);
      setPrev(first, p);
      setNext(head, p);
      Store16(p, kGlueStamp);
      Store16(p + 2, u16(IndexToUnits(i)));
    }
  }

  for (u32 p = next(head); p != head; p = next(p)) {
    for (;;) {
      u32 q = p + u32(Load16(p + 2)) * kUnit;
      if (Load16(q) != kGlueStamp) break;
      u32 merged = u32(Load16(p + 2)) + Load16(q + 2);
      if (merged >= 0x10000) break;
      unlink(q);
      Store16(p + 2, u16(merged));
    }
  }

  while (next(head) != head) {
    u32 p = next(head);
    unlink(p);
    u32 units = Load16(p + 2);
    while (units > 128) {
      InsertNode(p, kIndexCount - 1);
      p += 128 * kUnit;
      units -= 128;
    }
    int i = UnitsToIndex(units);
    if (IndexToUnits(i) != units) {
      i--;
      u32 k = units - IndexToUnits(i);
      InsertNode(p + (units - k) * kUnit, int(k) - 1);
    }
    InsertNode(p, i);
  }
}

u32 SubAllocator::AllocUnitsRare(int index) {
  if (glueCount_ == 0) {
    glueCount_ = 255;
    GlueFreeBlocks();
    if (freeList_[index] != 0) return RemoveNode(index);
  }
  for (int j = index + 1; j < kIndexCount; j++) {
    if (freeList_[j] != 0) {
      u32 block = RemoveNode(j);
      SplitBlock(block, j, index);
      return block;
    }
  }
  glueCount_--;
  // Nothing larger is free: carve the units from the top of the text area if it has room.
  u32 bytes = IndexToUnits(index) * kUnit;
  if (textLimit_ - pText > bytes) {
    textLimit_ -= bytes;
    unitsStart_ -= bytes;
    return unitsStart_;
  }
  return 0;
}

u32 SubAllocator::AllocContext() {
  if (hiUnit_ != loUnit_) return hiUnit_ -= kUnit;
  if (freeList_[0] != 0) return RemoveNode(0);
  return AllocUnitsRare(0);
}

u32 SubAllocator::AllocUnits(u32 units) {
  int i = UnitsToIndex(units);
  if (freeList_[i] != 0) return RemoveNode(i);
  u32 bytes = IndexToUnits(i) * kUnit;
  if (hiUnit_ - loUnit_ >= bytes) {
    u32 block = loUnit_;
    loUnit_ += bytes;
    return block;
  }
  return AllocUnitsRare(i);
}

u32 SubAllocator::ExpandUnits(u32 block, u32 oldUnits) {
  int i0 = UnitsToIndex(oldUnits), i1 = UnitsToIndex(oldUnits + 1);
  if (i0 == i1) return block;
  u32 moved = AllocUnits(oldUnits + 1);
  if (moved == 0) return 0;
  std::memcpy(base_ + moved, base_ + block, oldUnits * kUnit);
  InsertNode(block, i0);
  return moved;
}

u32 SubAllocator::ShrinkUnits(u32 block, u32 oldUnits, u32 newUnits) {
  int i0 = UnitsToIndex(oldUnits), i1 = UnitsToIndex(newUnits);
  if (i0 == i1) return block;
  if (freeList_[i1] != 0) {
    u32 moved = RemoveNode(i1);
    std::memcpy(base_ + moved, base_ + block, newUnits * kUnit);
    InsertNode(block, i0);
    return moved;
  }
  SplitBlock(block, i0, i1);
  return block;
}
