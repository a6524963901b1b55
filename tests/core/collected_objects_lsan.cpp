// Objects are reclaimed only by the collector, which does not exist yet:
// until it does, what the object model allocates for collected objects stays
// allocated at exit and is not a leak of the code under test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:GC_AllocObject\n"
         "leak:JS_CreateBuiltinFunction\n"
         "leak:Method_New\n"
         "leak:RValue_NewArray\n";
}
