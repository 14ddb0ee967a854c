#include "books/alphabet_produce/register.hpp"

namespace arbook {

void registerAlphabetProduceClasses() {}

}  // namespace arbook
