# Prints one section of a Markdown page as plain text for the players' README.txt, so that the
# page and the README say it in the same words: the paragraphs and "- " list items below
# "## SECTION" up to the next heading, without their `code` and **bold** marks, wrapped at WIDTH
# columns and indented by INDENT blanks, a list item's further lines under its text; a blank
# line between paragraphs, none between the items of a list. Blanks that stand together inside a
# paragraph stay together (the program's texts quote them so).
#
#   awk -v section="Number fields" -v width=99 -v indent=3 -f scripts/doc-section.awk page.md
BEGIN { lead = sprintf("%" indent "s", "") }

/^#/ {
    flush()
    inside = $0 == "## " section
    next
}
!inside { next }
/^[[:space:]]*$/ {
    flush()
    next
}
/^- / { flush() }
{
    line = $0
    if (paragraph != "")
        sub(/^[[:space:]]+/, "", line)
    paragraph = paragraph == "" ? line : paragraph " " line
}
END { flush() }

function flush(first, rest, words, count, i, word, out, started, item) {
    if (paragraph == "")
        return
    gsub(/\*\*|`/, "", paragraph)
    first = lead
    rest = lead
    item = substr(paragraph, 1, 2) == "- "
    if (item) {
        first = lead "- "
        rest = lead "  "
        paragraph = substr(paragraph, 3)
    }
    if (printed && !(item && lastItem))
        print ""
    lastItem = item
    count = split(paragraph, words, / /)
    out = first
    started = 0
    for (i = 1; i <= count; i++) {
        word = words[i]
        while (i < count && words[i + 1] == "") {
            word = word " "
            i++
        }
        if (started && length(out " " word) > width) {
            emit(out)
            out = rest word
        } else {
            out = started ? out " " word : out word
        }
        started = 1
    }
    emit(out)
    printed = 1
    paragraph = ""
}

function emit(text) {
    sub(/ +$/, "", text)
    print text
}
