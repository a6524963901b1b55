/* A shared object for the native-function tests: exports under the plain,
   the decorated and the runner-signature names, an extension start export,
   and counters the tests read back through plain exports. Names holding
   '@' are exported with '$' in its place, as ELF linkers take '@' for a
   version mark. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The exported name, given as it stands: GCC writes an asm label into the
   assembly as it is (so it is quoted there, for the '$' and '?'), clang
   quotes it itself. */
#if defined(__clang__)
#define EXPORT_AS(name) __asm__(name)
#else
#define EXPORT_AS(name) __asm__("\"" name "\"")
#endif

static int g_calls;
static double g_lastArgCount = -1;
static double g_tableSize, g_tableCalls;
static double g_slotRules;
static double g_callbacks;
static char g_preGraphics[256];

double tn_twice(double x) {
  g_calls++;
  return 2 * x;
}
double tn_calls(void) {
  return g_calls;
}

/* Three numbers: "_tn_sum3@24". */
double tn_sum3(double a, double b, double c) EXPORT_AS("_tn_sum3$24");
double tn_sum3(double a, double b, double c) {
  g_calls++;
  return a + b + c;
}

/* Two numbers and a text: "_tn_mixed@20". */
double tn_mixed(double a, double b, const char* s) EXPORT_AS("_tn_mixed$20");
double tn_mixed(double a, double b, const char* s) {
  g_calls++;
  return a + b + (double)strlen(s);
}

/* The runner's builtin signature: records the argument count. */
void tn_builtin(void* result, void* self, void* other, int argc, void* args)
    EXPORT_AS("?tn_builtin$$YAXAEAURValue$$PEAVCInstance$$1HPEAU1$$Z");
void tn_builtin(void* result, void* self, void* other, int argc, void* args) {
  (void)result;
  (void)self;
  (void)other;
  (void)args;
  g_lastArgCount = argc;
}
double tn_builtin_argc(void) {
  return g_lastArgCount;
}

/* Texts and numbers interleaved, a text result. */
static char g_joined[256];
const char* tn_join(const char* a, double n, const char* b, double m) {
  g_calls++;
  snprintf(g_joined, sizeof g_joined, "%s%d%s%d", a, (int)n, b, (int)m);
  return g_joined;
}
const char* tn_null_text(void) {
  return 0;
}

double tn_sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                double a15) {
  return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15;
}

void tn_RegisterCallbacks(void* a, void* b, void* c, void* d) {
  g_callbacks = a && b && c && d ? 1 : 0;
}
double tn_callbacks(void) {
  return g_callbacks;
}

/* The extension start export: keeps the size and checks the slot rules
   (31 null, 78 and 89 the same, 0 present). */
void tn_initialise(void* const* table, unsigned long long size)
    EXPORT_AS("?KKExtensionInitialise$$YAXPEBUKKRunnerInterface$$_K$Z");
void tn_initialise(void* const* table, unsigned long long size) {
  g_tableCalls++;
  g_tableSize = (double)size;
  g_slotRules = table[31] == 0 && table[78] == table[89] && table[78] != 0 && table[0] != 0 ? 1 : 0;
}
double tn_table_size(void) {
  return g_tableSize;
}
double tn_table_calls(void) {
  return g_tableCalls;
}
/* The count from zero again: the loader may keep this library loaded
   between a test's unload and the next load. */
double tn_forget_table_calls(void) {
  g_tableCalls = 0;
  return 0;
}
double tn_slot_rules(void) {
  return g_slotRules;
}

static int g_starts;
double tn_start(void) {
  return ++g_starts;
}
double tn_starts(void) {
  return g_starts;
}

void PreGraphicsInitialisation(const char* text) {
  strncpy(g_preGraphics, text, sizeof g_preGraphics - 1);
}
const char* tn_pregraphics(void) {
  return g_preGraphics;
}
