/*
 * Holds the one process-wide ScriptSettings record that Settings() hands out; ResetScriptSettings
 * assigns a default-constructed record over it.
 */
#include "installer/script_settings.h"

namespace {
ScriptSettings g_settings;
}  // namespace

ScriptSettings& Settings() { return g_settings; }

void ResetScriptSettings() { g_settings = ScriptSettings(); }
