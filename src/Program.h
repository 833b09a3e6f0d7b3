// How the program starts, shared by the entry routine and the in-process tests: the
// application's title and its three windows, the first of them the main one.
#pragma once
#include "win/Forms.h"

void StartProgram(win::TApplication& application);
