// The scene pass's row loops built for the CPUs with AVX2.
#define VELLORA_ISA_COPY 1
#include "sheet_rows_loops.h"
