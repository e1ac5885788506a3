// The scene pass's general row loop built for the CPUs with AVX-512.
#define VELLORA_ISA_COPY 2
#include "scene_rows_loops.h"
