// model_load of the script file Init: the game's own reader of OBJ text.
// Positions, texture coordinates, normals and the first three corners of
// each face become one vertex buffer in the director's vertex format
// (position, normal, colour, texture coordinate), one vertex per corner,
// not frozen. File y and z are swapped for positions and normals and the
// texture v is flipped. Nothing else of the format is read: no materials,
// groups or smoothing.
//
// The reader keeps the script's own rules: a line is what
// file_text_read_string gives, split at every single space character with
// empty terms kept, numbers convert as real() converts them, elements are
// looked up in eight ds_lists by OBJ index - 1, and every vertex is written
// through the checking vertex builtins. So a bad number, a missing "/"
// part, an index naming no element or a missing director each end in the
// runtime's own error; on that path the file stays open and the lists
// alive, as the script leaves them.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/code/variables.h"
#include "core/values/conversions.h"
#include "core/values/utf8.h"
#include "draw/graphics/vertex_buffer.h"
#include "ds/collections/ds_list.h"
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/startup/startup_scripts.h"
#include "io/files/file_slots.h"

TQL_BUILTIN(ds_list_create);
TQL_BUILTIN(ds_list_destroy);
TQL_BUILTIN(file_text_close);
TQL_BUILTIN(file_text_eof);
TQL_BUILTIN(file_text_open_read);
TQL_BUILTIN(file_text_read_string);
TQL_BUILTIN(file_text_readln);
TQL_BUILTIN(vertex_begin);
TQL_BUILTIN(vertex_colour);
TQL_BUILTIN(vertex_create_buffer);
TQL_BUILTIN(vertex_end);
TQL_BUILTIN(vertex_normal);
TQL_BUILTIN(vertex_position_3d);
TQL_BUILTIN(vertex_texcoord);
TQL_GLOBAL(vertex_format);

TQL_STRING(kSpace, " ");
TQL_STRING(kEmpty, "");
TQL_STRING(kPosition, "v");
TQL_STRING(kTexcoord, "vt");
TQL_STRING(kNormal, "vn");
TQL_STRING(kFace, "f");
TQL_STRING(kSlash, "/");

using tql::Arg;

namespace {

constexpr double kWhite = 16777215;
// Decimal digits that a double holds exactly, whatever they are.
constexpr size_t kExactDigits = 15;

std::string_view TextOf(const tql::StringConstant& c) {
  return c.text();
}

// A term that is an optional minus, then digits with at most one point
// among them (every face index, and the coordinates files are written
// with), holding at most 15 digits: its digits as a whole number and ten
// to the power of the digits after the point are both exact doubles, so
// their one correctly rounded quotient is the very value real() reads.
// Anything else (exponents, hex, a plus, more digits) is left to the
// runtime's conversion.
bool PlainDecimal(std::string_view term, double* out) {
  static constexpr double kTens[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  const bool negative = !term.empty() && term[0] == '-';
  if (negative) i = 1;
  uint64_t whole = 0;
  size_t digits = 0, after = 0;
  bool point = false;
  for (; i < term.size(); ++i) {
    const char c = term[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > kExactDigits) return false;
    whole = whole * 10 + static_cast<uint64_t>(c - '0');
    if (point) ++after;
  }
  if (digits == 0) return false;
  const double value = static_cast<double>(whole) / kTens[after];
  *out = negative ? -value : value;
  return true;
}

// The text split at every character that is the separator, as the script
// splits it with string_char_at: characters step by the lead-byte rule, so
// a separator byte inside a multi-byte character does not split. Empty
// terms are kept.
void Split(std::string_view text, char separator, std::vector<std::string_view>* terms) {
  terms->clear();
  const char* start = text.data();
  const char* end = text.data() + text.size();
  const char* p = start;
  while (p < end && *p) {
    const char* next = UTF8_Next(p);
    if (*p == separator) {
      terms->emplace_back(start, static_cast<size_t>(p - start));
      start = next;
    }
    p = next;
  }
  terms->emplace_back(start, static_cast<size_t>(p - start));
}

// What one call holds while it reads: the lists, the buffer and the
// scratch of the current line.
class ObjReader {
 public:
  explicit ObjReader(const RValue& buffer) : buffer_(buffer) {
    for (RValue& handle : handles_) {
      handle = tql::CallBuiltin(builtin_ds_list_create, {});
      lists_.push_back(DsList_Get(RValue_AsInt32(&handle)));
    }
  }

  void Line(std::string_view line) {
    Split(line, TextOf(kSpace)[0], &terms_);
    const std::string_view head = terms_[0];
    if (head == TextOf(kPosition)) {
      Append3(kPx);
    } else if (head == TextOf(kTexcoord)) {
      Append(kU, Real(terms_, 1));
      Append(kV, 1 - Real(terms_, 2));
    } else if (head == TextOf(kNormal)) {
      Append3(kNx);
    } else if (head == TextOf(kFace)) {
      for (int32_t corner = 1; corner <= 3; ++corner) Corner(Term(terms_, corner));
    }
  }

  // Destroys the eight lists (the normal path only).
  void Release() {
    for (const RValue& handle : handles_) tql::CallBuiltin(builtin_ds_list_destroy, {handle});
  }

 private:
  enum List { kPx, kPy, kPz, kNx, kNy, kNz, kU, kV, kListCount };

  // Term i of a split; past the end, the runtime's array error (and, when
  // that returns, an empty term whose conversion reports again).
  std::string_view Term(const std::vector<std::string_view>& terms, int32_t i) {
    if (i < static_cast<int32_t>(terms.size())) return terms[i];
    RValue asArray = tql::NewZeros(static_cast<int32_t>(terms.size()));
    tql::Element(asArray, i);
    missing_ = true;
    return {};
  }

  // real() of term i.
  double Real(const std::vector<std::string_view>& terms, int32_t i) {
    missing_ = false;
    return Convert(Term(terms, i));
  }
  double Convert(std::string_view term) {
    if (missing_) {
      missing_ = false;
      return RValue_AsReal(&RValue_Undefined);
    }
    double plain = 0;
    if (PlainDecimal(term, &plain)) return plain;
    scratch_.assign(term);
    double d = 0;
    if (String_ToNumber(scratch_.c_str(), &d)) return d;
    const RValue text(scratch_.c_str());
    return RValue_AsReal(&text);  // the runtime's conversion error
  }

  void Append(List list, double value) {
    const RValue v(value);
    if (lists_[list]) lists_[list]->Add(&v);
  }
  // Terms 1 to 3 onto three lists from first on.
  void Append3(List first) {
    for (int32_t k = 0; k < 3; ++k) Append(static_cast<List>(first + k), Real(terms_, k + 1));
  }

  // ds_list_find_value(list, index): the element, or undefined.
  const RValue* Find(List list, double index) {
    const RValue* item = lists_[list] ? lists_[list]->GetItem(Real_Trunc32(index)) : nullptr;
    return item ? item : &RValue_Undefined;
  }

  void Corner(std::string_view corner) {
    Split(corner, TextOf(kSlash)[0], &parts_);
    missing_ = false;
    const double a = Convert(Term(parts_, 0)) - 1;
    const double b = Convert(Term(parts_, 1)) - 1;
    const double c = Convert(Term(parts_, 2)) - 1;
    if (WholeVertex(a, b, c)) return;
    Write(builtin_vertex_position_3d, Find(kPx, a), Find(kPz, a), Find(kPy, a));
    Write(builtin_vertex_normal, Find(kNx, c), Find(kNz, c), Find(kNy, c));
    RValue white(kWhite), alpha(1.0);
    RValue* colour[] = {&buffer_, &white, &alpha};
    tql::CallBuiltinOn(builtin_vertex_colour, out_, 3, colour);
    RValue* uv[] = {&buffer_, const_cast<RValue*>(Find(kU, b)), const_cast<RValue*>(Find(kV, b))};
    tql::CallBuiltinOn(builtin_vertex_texcoord, out_, 3, uv);
  }

  // The corner's vertex in one piece when the four builtins below would
  // each write their element silently: every value a real and the buffer
  // written in the director's format, nothing of the vertex begun.
  bool WholeVertex(double a, double b, double c) {
    static constexpr VertexElementKind kDirectorVertex[] = {{1, 3}, {3, 3}, {2, 5}, {4, 2}};
    if (buffer_.Kind() != VALUE_REAL || !(buffer_.real >= 0 && buffer_.real < 2147483648.0)) return false;
    const RValue* v[8] = {Find(kPx, a), Find(kPz, a), Find(kPy, a), Find(kNx, c),
                          Find(kNz, c), Find(kNy, c), Find(kU, b),  Find(kV, b)};
    for (const RValue* x : v)
      if (x->Kind() != VALUE_REAL) return false;
    struct {
      float position[3], normal[3];
      uint32_t colour;
      float uv[2];
    } vertex;
    static_assert(sizeof vertex == 36, "the director's vertex");
    for (int k = 0; k < 3; ++k) {
      vertex.position[k] = static_cast<float>(v[k]->real);
      vertex.normal[k] = static_cast<float>(v[3 + k]->real);
    }
    vertex.colour = 0xFFFFFFFFu;  // vertex_colour(kWhite, 1): white, alpha 255
    vertex.uv[0] = static_cast<float>(v[6]->real);
    vertex.uv[1] = static_cast<float>(v[7]->real);
    return VertexBuffer_WriteWholeVertex(static_cast<int32_t>(buffer_.real), kDirectorVertex,
                                         static_cast<int>(std::size(kDirectorVertex)), &vertex,
                                         sizeof vertex);
  }

  void Write(const CompiledCodeRef& builtin, const RValue* x, const RValue* y, const RValue* z) {
    RValue* args[] = {&buffer_, const_cast<RValue*>(x), const_cast<RValue*>(y), const_cast<RValue*>(z)};
    tql::CallBuiltinOn(builtin, out_, 4, args);
  }

  RValue buffer_;
  RValue handles_[kListCount];
  std::vector<CDS_List*> lists_;
  std::vector<std::string_view> terms_, parts_;
  std::string scratch_;
  RValue out_;
  bool missing_ = false;
};

// The director's vertex format, read from its instance: the runtime's
// missing-instance error when there is none.
RValue DirectorFormat() {
  RValue format;
  RValue_ConstructUndefined(&format);
  Variable_GetOnIdReporting(game_assets::kObjCamera, global_vertex_format.id, kNoArrayIndex, &format);
  return format;
}

// file_text_eof as a condition; a check that answers nothing (errors
// suppressed) ends the reading rather than looping on it.
bool AtEnd(const RValue& file) {
  const RValue eof = tql::CallBuiltin(builtin_file_text_eof, {file});
  return eof.Kind() != VALUE_REAL || tql::Truthy(eof);
}

}  // namespace

// (file name with its folder): a new vertex buffer of the file's faces.
TQL_SCRIPT(tql_Script_model_load) {
  ScriptFrame frame("tql_Script_model_load");
  const RValue file = tql::CallBuiltin(builtin_file_text_open_read, {Arg(argc, args, 0)});
  const RValue buffer = tql::CallBuiltin(builtin_vertex_create_buffer, {});
  tql::CallBuiltin(builtin_vertex_begin, {buffer, DirectorFormat()});
  ObjReader reader(buffer);
  std::string text;
  while (!AtEnd(file)) {
    // The file is open for reading (eof answered), so the two readers
    // would report nothing: the line is taken without their strings.
    if (file.Kind() == VALUE_REAL && file.real >= 1 && file.real < 2147483648.0 &&
        FileSlots_ReadTextLine(static_cast<int32_t>(file.real), &text)) {
      reader.Line(std::string_view(text.c_str()));  // up to a NUL, as the string value holds it
      continue;
    }
    const RValue line = tql::CallBuiltin(builtin_file_text_read_string, {file});
    tql::CallBuiltin(builtin_file_text_readln, {file});
    reader.Line(line.Kind() == VALUE_STRING && line.Text() ? line.Text() : TextOf(kEmpty));
  }
  tql::CallBuiltin(builtin_vertex_end, {buffer});
  reader.Release();
  tql::CallBuiltin(builtin_file_text_close, {file});
  tql::AssignValue(result, buffer);
  return result;
}
TQL_REGISTER_CODE(tql_Script_model_load);
