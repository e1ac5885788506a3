/* The one place the stb font rasteriser is compiled. */

/* stb_truetype asserts on some malformed fonts and then carries on safely,
   as release builds always do; a user's damaged font must not abort the
   host in debug and sanitizer builds either. */
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
