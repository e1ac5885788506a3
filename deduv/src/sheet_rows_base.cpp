// The scene pass's row loops built for every x86-64 CPU (and other targets).
#define VELLORA_ISA_COPY 0
#include "sheet_rows_loops.h"
