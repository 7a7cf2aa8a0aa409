// Files the tool carries inside itself (made at build time by Embed.cmake): the product's own
// language table and icons, which `parvane new` puts into a new project.
#pragma once

#include <cstddef>

namespace parvane {

struct EmbeddedFile {
  const unsigned char* data;
  size_t size;
};

extern const EmbeddedFile kEmbeddedTexts;        // tools/language/texts.txt
extern const EmbeddedFile kEmbeddedEnglishIcon;  // tools/language/english.ico
extern const EmbeddedFile kEmbeddedCzechIcon;    // tools/language/czech.ico

}  // namespace parvane
