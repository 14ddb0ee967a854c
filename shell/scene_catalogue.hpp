#pragma once
// The names of every scene the app's own code loads. They must match the
// content's catalogue letter for letter (a scene name may contain spaces).
//
// Behind the loading screen (SceneLoader):
//   AlphabetLeafwise -> "AlphabetLeafwise"     FruitsLeafwise -> "Fruits"
//   VeggiesLeafwise  -> "Veggies"              General        -> "General"
//   NewAnimalsBook   -> "3to6"
//   AnimalsBookSelection -> "Animals Books Selection" (after removing GeneralList)
// Straight away:
//   Home.home -> "Selection Scene"
//   SceneLoading: FirstEdition -> "Leafwise", SecondEdition -> "Age3to6", HomeScene -> "Books"
//   LoadingAnim:  Fruits -> "Fruits", Veggies -> "Veggies", Alphabet -> "AlphabetLeafwise",
//                 Animals -> "AllinOne"
//
// "3to6" and "Age3to6" are two names the code loads; the content may map both to one file.
#include <string_view>

namespace arbook::shell::scene {

inline constexpr std::string_view kSelection = "Selection Scene";
inline constexpr std::string_view kAnimalsBooksSelection = "Animals Books Selection";
inline constexpr std::string_view kAlphabet = "AlphabetLeafwise";
inline constexpr std::string_view kFruits = "Fruits";
inline constexpr std::string_view kVeggies = "Veggies";
inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kNewAnimalsBook = "3to6";
inline constexpr std::string_view kFirstEdition = "Leafwise";
inline constexpr std::string_view kSecondEdition = "Age3to6";
inline constexpr std::string_view kBooks = "Books";
inline constexpr std::string_view kAllInOne = "AllinOne";

}  // namespace arbook::shell::scene
