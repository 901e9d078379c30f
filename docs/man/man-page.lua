-- Turns a page of docs/ into a manual page: a NAME section from the metadata value "whatis"
-- first, then the page, whose title heading becomes DESCRIPTION. Tables are set ragged right:
-- a narrow column holding a long message cannot be justified, and groff would warn about it.
function Pandoc(doc)
  local blocks = pandoc.List()
  blocks:insert(pandoc.Header(1, "NAME"))
  blocks:insert(pandoc.Para(pandoc.utils.stringify(doc.meta.whatis)))
  local titled = false
  for _, block in ipairs(doc.blocks) do
    if not titled and block.t == "Header" and block.level == 1 then
      block = pandoc.Header(1, "DESCRIPTION")
      titled = true
    end
    blocks:insert(block)
  end
  doc.blocks = blocks
  doc.meta.whatis = nil
  return doc
end

function Table(table)
  return {pandoc.RawBlock("man", ".na"), table, pandoc.RawBlock("man", ".ad")}
end
