/*
 * Counts live BusyWork objects in one global; running() is true while any exists.
 */
#include "busy.h"

namespace {
int g_holders = 0;   // user-interface thread only
}

BusyWork::BusyWork()
{
    ++g_holders;
}

BusyWork::~BusyWork()
{
    --g_holders;
}

bool BusyWork::running()
{
    return g_holders > 0;
}
