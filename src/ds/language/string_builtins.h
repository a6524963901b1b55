#pragma once
// The string builtins: the text form and placeholder formatting, characters
// and bytes, search, copy and edit, case, and (string_split.cpp) splitting,
// joining, trimming and the walk. Positions and lengths count characters
// from 1 unless a name says bytes.
#include <cstddef>
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/values/value.h"

class StringOut;

// Appends format with "{i}" replaced by texts[i] for i below count; a
// placeholder may stand any number of times, one whose index is count or
// more stays as written, and inserted text is never scanned again. A null
// format appends nothing.
void String_FormatPlaceholders(StringOut& out, const char* format, const char* const* texts, int32_t count);
// Appends text with the first (or, with all, every) non-overlapping
// occurrence of needle, found left to right at character starts, replaced;
// an empty needle replaces nothing.
void String_ReplaceText(StringOut& out, const char* text, const char* needle, const char* replacement,
                        bool all);

// A new memory-manager text of the low byte of each unit (no character-set
// conversion), for the caller to free.
char* String_WideToNarrow(const char16_t* text);

TQL_BuiltinSignature F_String_string, F_String_format, F_String_chr, F_String_ansi_char, F_String_ord,
    F_String_length, F_String_pos, F_String_pos_ext, F_String_last_pos, F_String_last_pos_ext, F_String_copy,
    F_String_char_at, F_String_ord_at, F_String_byte_length, F_String_byte_at, F_String_set_byte_at,
    F_String_delete, F_String_insert, F_String_lower, F_String_upper, F_String_repeat, F_String_letters,
    F_String_digits, F_String_lettersdigits, F_String_replace, F_String_replace_all, F_String_count,
    F_String_hash_to_newline, F_String_ext, F_String_starts_with, F_String_ends_with;

TQL_BuiltinSignature F_String_trim_start, F_String_trim_end, F_String_trim, F_String_split,
    F_String_split_ext, F_String_join, F_String_join_ext, F_String_concat, F_String_concat_ext,
    F_String_foreach;
