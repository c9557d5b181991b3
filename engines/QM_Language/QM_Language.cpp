/*
 * Exports the language engine's C entry points over one process-wide LanguageEngine. Each entry
 * turns the caller's zero-terminated UTF-16 pointers into views and answers a null key itself
 * without touching the engine. It runs the engine call inside engines::Guarded together with the
 * result to hand back in its place.
 */
#include "engines/QM_Language/QM_Language.h"

#include <string_view>

#include "engines/common/EngineGuard.h"
#include "engines/QM_Language/LanguageEngine.h"

namespace {

// Never destroyed: a caller may still hold texts while the process unloads libraries.
qmlanguage::LanguageEngine& TheEngine() {
  // A function-local static is initialised once, even when the first calls come from several
  // threads at the same time.
  static auto* engine = new qmlanguage::LanguageEngine;
  return *engine;
}

// A null pointer becomes an empty view, so MLInit(nullptr) hands Init an empty pattern.
std::u16string_view View(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

ENGINE_API int32_t MLInit(const char16_t* pattern) {
  return engines::Guarded("MLInit", static_cast<int32_t>(0), [&]() -> int32_t {
    return TheEngine().Init(View(pattern));
  });
}

ENGINE_API int32_t MLLoadLanguageResByName(const char16_t* name) {
  return engines::Guarded("MLLoadLanguageResByName", static_cast<int32_t>(0), [&]() -> int32_t {
    return TheEngine().Load(View(name)) ? 1 : 0;
  });
}

ENGINE_API const char16_t* MLGetText(const char16_t* key) {
  // A string literal lives for the whole process, so this result needs no storage in the engine.
  if (!key) return u"";
  // Out of memory while copying an unknown key: hand back the caller's own text rather
  // than null.
  return engines::Guarded("MLGetText", static_cast<const char16_t*>(key), [&]() -> const char16_t* {
    return TheEngine().GetText(key);
  });
}

ENGINE_API const char16_t* MLGetEnglishText(const char16_t* key) {
  if (!key) return u"";
  return engines::Guarded("MLGetEnglishText", static_cast<const char16_t*>(key), [&]() -> const char16_t* {
    return TheEngine().GetEnglishText(key);
  });
}

ENGINE_API int32_t MLHasText(const char16_t* key) {
  if (!key) return 0;
  return engines::Guarded("MLHasText", static_cast<int32_t>(0), [&]() -> int32_t {
    return TheEngine().HasText(key) ? 1 : 0;
  });
}

ENGINE_API void MLClose() {
  engines::Guarded("MLClose", [&] {
    TheEngine().Close();
  });
}
