#pragma once
// Widths of the letters atlas's cut-outs, as base-62 digits of 5 atlas pixels
// (digit * 5 / 276 letter heights). The Resources generator cuts every scrap
// to exactly its cell's width, and the layout spaces the letters with the
// same digits, so the two can never disagree. Header only: the generator
// includes it without linking the assets library.
namespace assets {

// 456 cells: 12 x letter index + cut-out, letters in "A..Z0..9?!" order.
inline constexpr char kCellWidthDigits[] =
    "hhgdmiinghgmiilmflnegmfeofiklojkoigmolgkllnooojmdebfZgZhagZfVdbWYaYbYcaYmghjkhfdgghffjmhdojnkkhk"
    "QNPPQQQRONROdeZeZXaZdWZbidlmkemkehjiXabWcaWXbXYcprqrmrlrrkrrnlgenkhhdkmgkelmolkomheohcjZehfeeigh"
    "ejollhkemkjknkdgmekhgldihcifhbgaiefccWcWXZcVVaWbmngfhejoiinieleiklgkgnfgrrrqnonmrnrrlegkfohdffoj"
    "lfeoggijjdenicgdegabeahaghaZeiajZfegQNQRONPPNOOPdZfgedfebYhZjZaZidgeiZchcibhceefhgebjddchfbYaede"
    "cidafZajZbjhgbggZZiieigebhbgjaZcfhjcehbaeecbgjfbdbVaZWXZbXXXRROMSNPOQQNR";

// 38 letters: the widest of each letter's twelve cut-outs.
inline constexpr char kWidestWidthDigits[] = "nnoohdmoRemcrnojoniconrooijRhjijjijjdS";

static_assert(sizeof(kCellWidthDigits) == 457, "one digit per atlas cell");
static_assert(sizeof(kWidestWidthDigits) == 39, "one digit per letter");

inline constexpr int widthDigitValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c >= 'a' && c <= 'z' ? c - 'a' + 36 : -1;
}

}  // namespace assets
