/*
 * Puts the animals books' switchboards and two small trial components into the one shared class
 * database.
 */
#include "books/animals/register.hpp"

#include "books/animals/activation.hpp"
#include "books/animals/age3to6.hpp"
#include "books/animals/extra_animal_activation.hpp"
#include "books/animals/fixtures.hpp"
#include "platform/core/classdb.hpp"

namespace arbook {

void registerAnimalsClasses() {
  platform::ClassDB& db = platform::ClassDB::instance();
  db.add<animals::Activation>();
  db.add<animals::DeActivation>();
  // Registering builds the board's table, so book-wide pages listed out of order raise
  // std::logic_error here, not at the first page event.
  db.add<animals::ActivationAge3to6>();
  db.add<animals::DeActivationAge3to6>();
  db.add<animals::ExtraAnimalActivation>();
  db.add<animals::ADTesting>();
  db.add<animals::Demoactivation>();
}

}  // namespace arbook
