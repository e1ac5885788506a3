/* The one place the stb font rasteriser is compiled. */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
