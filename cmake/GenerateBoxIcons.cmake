# Writes BoxIcons.h and BoxIcons.cpp from the boxicons style sheet: one juce::String constant per
# icon, named k + style prefix (Bx, Bxs, Bxl) + the icon name in upper camel case, holding the
# icon's code point as UTF-8.
#
#   cmake -DCSS=<boxicons.css> -DOUT_DIR=<folder> -P GenerateBoxIcons.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT CSS OR NOT OUT_DIR)
    message(FATAL_ERROR "GenerateBoxIcons.cmake needs -DCSS=... and -DOUT_DIR=...")
endif()

file(READ "${CSS}" css)
# Every rule of the form  .bx-name:before { content: "\eXXX"; }
string(REGEX MATCHALL "\\.bx[sl]?-[a-z0-9-]+:before[ \t\r\n]*{[ \t\r\n]*content:[ \t\r\n]*\"\\\\[0-9a-fA-F]+\"" rules "${css}")

set(declarations "")
set(definitions "")
set(names "")
set(count 0)
foreach(rule IN LISTS rules)
    string(REGEX MATCH "^\\.(bx[sl]?)-([a-z0-9-]+):before" _ "${rule}")
    set(style "${CMAKE_MATCH_1}")
    set(icon "${CMAKE_MATCH_2}")
    string(REGEX MATCH "\\\\([0-9a-fA-F]+)\"$" _ "${rule}")
    set(hex "${CMAKE_MATCH_1}")

    # bxs -> Bxs, expand-alt -> ExpandAlt
    set(name "")
    string(REPLACE "-" ";" words "${style}-${icon}")
    foreach(word IN LISTS words)
        string(SUBSTRING "${word}" 0 1 first)
        string(SUBSTRING "${word}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        string(APPEND name "${first}${rest}")
    endforeach()
    if("k${name}" IN_LIST names)
        continue()
    endif()
    list(APPEND names "k${name}")

    # Code point to UTF-8 (the icon font uses the private-use area, three bytes each).
    math(EXPR cp "0x${hex}")
    if(cp LESS 0x800 OR cp GREATER 0xFFFF)
        message(FATAL_ERROR "unexpected code point ${hex} for ${style}-${icon}")
    endif()
    math(EXPR b0 "0xE0 | (${cp} >> 12)" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR b1 "0x80 | ((${cp} >> 6) & 0x3F)" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR b2 "0x80 | (${cp} & 0x3F)" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "\\x" b0 "${b0}")
    string(REPLACE "0x" "\\x" b1 "${b1}")
    string(REPLACE "0x" "\\x" b2 "${b2}")

    string(APPEND declarations "    extern const juce::String k${name}; // ${style}-${icon}, U+${hex}\n")
    string(APPEND definitions "    const juce::String k${name} { juce::CharPointer_UTF8 (\"${b0}${b1}${b2}\") };\n")
    math(EXPR count "${count} + 1")
endforeach()

if(count LESS 1000)
    message(FATAL_ERROR "only ${count} icons found in ${CSS}")
endif()

set(header "// Generated from boxicons.css by cmake/GenerateBoxIcons.cmake; do not edit.
#pragma once

#include <juce_core/juce_core.h>

/** The icons of the boxicons font (${count} of them), each a one-character string to draw in
    kBoxIconsFont. Bx: regular icons, Bxs: solid icons, Bxl: brand logos. */
namespace BoxIcons
{
    inline constexpr int kCount = ${count};

${declarations}}
")
set(source "// Generated from boxicons.css by cmake/GenerateBoxIcons.cmake; do not edit.
#include \"BoxIcons.h\"

namespace BoxIcons
{
${definitions}}
")

file(WRITE "${OUT_DIR}/BoxIcons.h" "${header}")
file(WRITE "${OUT_DIR}/BoxIcons.cpp" "${source}")
