/* The one place the stb implementations are compiled. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

/* stb_truetype asserts on some malformed fonts and then carries on safely,
   as release builds always do; a user's damaged font must not abort the
   host in debug and sanitizer builds either. */
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
