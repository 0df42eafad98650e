// The commands of tovu-pack; each takes argv from the argument after its name.
#pragma once

int RunCreate(int argc, char** argv, int first);
int RunList(int argc, char** argv, int first);
int RunTest(int argc, char** argv, int first);
int RunMessages(int argc, char** argv, int first);
