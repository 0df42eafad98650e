#include "extract/service_apply.h"

void applyServiceBlock(Archive&, ExtractOptions&, const char*, const char16_t*) {}
