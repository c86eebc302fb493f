//===- CommandArguments.h - reading one subcommand's own arguments ---*- C++ -*-===//
//
// For the subcommands that read their arguments themselves: options as "--name VALUE"
// or "--name=VALUE", short options with a separate value, operands anywhere, and "--"
// ending the options (a search for "-x").
//
// Owns: copies of the arguments. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovbrowse {

class CommandArguments {
public:
    explicit CommandArguments(std::vector<std::string> arguments) : _arguments(std::move(arguments)) {}

    /// Moves to the next argument; false at the end.
    bool next() {
        if (_i >= _arguments.size()) return false;
        const std::string& a = _arguments[_i++];
        _inlineValue.reset();
        if (!_optionsEnded && a == "--") {
            _optionsEnded = true;
            return next();
        }
        _isOption = !_optionsEnded && a.size() > 1 && a[0] == '-';
        _name = a;
        if (_isOption && a.starts_with("--"))
            if (auto eq = a.find('='); eq != std::string::npos) {
                _name = a.substr(0, eq);
                _inlineValue = a.substr(eq + 1);
            }
        return true;
    }
    [[nodiscard]] bool isOption() const noexcept { return _isOption; }
    /// The option's name, or the operand.
    [[nodiscard]] const std::string& current() const noexcept { return _name; }
    [[nodiscard]] bool is(std::string_view name) const noexcept { return _isOption && _name == name; }
    /// A flag: true when the option is name and carries no "=VALUE".
    [[nodiscard]] bool isFlag(std::string_view name) const noexcept { return is(name) && !_inlineValue; }
    /// The option's value ("=VALUE" or the next argument); none at the end.
    [[nodiscard]] std::optional<std::string> value() {
        if (_inlineValue) return _inlineValue;
        if (_i >= _arguments.size()) return std::nullopt;
        return _arguments[_i++];
    }

    /// --help (-h) and --library PATH, which search, copy and paste all take: true when the
    /// current argument was one of them (with error set when its value is missing).
    bool takeCommon(bool& help, std::optional<std::string>& library, std::optional<std::string>& error) {
        if (isFlag("--help") || isFlag("-h")) {
            help = true;
            return true;
        }
        if (!is("--library")) return false;
        library = value();
        if (!library || library->empty()) error = "--library needs a path";
        return true;
    }

    [[nodiscard]] static std::optional<long> wholeNumber(std::string_view text) {
        long v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc{} || end != text.data() + text.size() || v < 0) return std::nullopt;
        return v;
    }

private:
    std::vector<std::string> _arguments;
    std::size_t _i = 0;
    bool _optionsEnded = false;
    bool _isOption = false;
    std::string _name;
    std::optional<std::string> _inlineValue;
};

/// Prints "ovbrowse COMMAND: message (try ovbrowse COMMAND --help)"; returns the usage exit.
inline int usageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "ovbrowse %s: %s (try ovbrowse %s --help)\n", command.c_str(), message.c_str(), command.c_str());
    return 2;
}

/// Prints "ovbrowse COMMAND: message"; returns the failure exit.
inline int failure(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "ovbrowse %s: %s\n", command.c_str(), message.c_str());
    return 1;
}

}  // namespace ovbrowse
