#include "books/animals/register.hpp"

#include "books/animals/activation.hpp"
#include "platform/classdb.hpp"

namespace arbook {

void registerAnimalsClasses() {
  platform::ClassDB& db = platform::ClassDB::instance();
  db.add<animals::Activation>();
  db.add<animals::DeActivation>();
}

}  // namespace arbook
