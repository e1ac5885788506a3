// The scene pass's general row loop built for the CPUs with AVX2.
#define VELLORA_ISA_COPY 1
#include "scene_rows_loops.h"
