#pragma once
// What every subcommand's --help shows beyond its options' own words: the
// kind of value an option takes in place of "TEXT", and examples to end on.
namespace CLI {
class App;
}

namespace arbook {

// Names the values of `app`'s options and of its subcommands' options
// ("--content DIR", "--frames N") and ends each subcommand's help with its
// examples.
void addHelpTexts(CLI::App& app);

}  // namespace arbook
