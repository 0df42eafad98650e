// PpmModel: the context model and range decoder of PPM blocks. Until the model is built it
// holds no memory, so every PPM block header is refused and the file ends there.
#pragma once
#include "base/types.h"

class PpmModel {
 public:
  PpmModel() = default;
  PpmModel(const PpmModel&) = delete;
  PpmModel& operator=(const PpmModel&) = delete;

  bool HasMemory() const { return false; }
};
