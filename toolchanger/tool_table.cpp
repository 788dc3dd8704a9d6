#include "toolchanger/tool_table.h"
