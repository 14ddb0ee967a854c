#pragma once
// Suggestions for a mistyped name: the known names nearest to it.
#include <string>
#include <string_view>
#include <vector>

namespace arbook {

// At most `most` of `names` that `typed` may have meant, nearest first: the
// same letters in another case, names that start with it or hold it, and
// names within a few edits (about one in three letters). Empty when none is
// near.
std::vector<std::string> nearestNames(std::string_view typed, const std::vector<std::string>& names,
                                      std::size_t most = 3);

// "; did you mean 'run'?", "; did you mean 'Leafwise', 'AlphabetLeafwise' or 'Age3to6'?", or "" for none.
std::string didYouMean(const std::vector<std::string>& near);

}  // namespace arbook
