// The scene pass's row loops built for the CPUs with AVX-512.
#define VELLORA_ISA_COPY 2
#include "sheet_rows_loops.h"
