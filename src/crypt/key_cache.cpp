/*
 * Holds the single process-wide key cache and wipes it on request.
 */
#include "crypt/key_cache.h"

#include "crypt/wipe.h"

namespace {
KeyCache gKeyCache;
}

KeyCache& ProcessKeyCache() { return gKeyCache; }

void ResetKeyCache() { SecureWipe(&gKeyCache, sizeof gKeyCache); }
