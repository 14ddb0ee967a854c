/*
 * Adds the seven component classes of the alphabet, fruits and vegetables books to the shared
 * class database; a further class needs its own add call in the function below.
 */
#include "books/alphabet_produce/register.hpp"

#include "books/alphabet_produce/alphabet.hpp"
#include "books/alphabet_produce/alphabet_extras.hpp"
#include "books/alphabet_produce/produce.hpp"
#include "platform/core/classdb.hpp"

namespace arbook {

void registerAlphabetProduceClasses() {
  platform::ClassDB& db = platform::ClassDB::instance();
  db.add<alphabet::ActivationController>();
  db.add<alphabet::UI>();
  db.add<alphabet::AnimalsAudion>();
  db.add<alphabet::Joker>();
  db.add<alphabet::Gorilla>();
  db.add<produce::FruitsAD>();
  db.add<produce::VeggiesAD>();
}

}  // namespace arbook
