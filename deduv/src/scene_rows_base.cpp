// The scene pass's general row loop built for every x86-64 CPU (and other targets).
#define VELLORA_ISA_COPY 0
#include "scene_rows_loops.h"
