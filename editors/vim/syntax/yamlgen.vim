" Vim syntax file
" Language:	yamlgen template: YAML with {{ }} actions of the template language
" Files:	*.yaml.tmpl, *.yml.tmpl, *.tmpl

if exists("b:current_syntax")
  finish
endif

" YAML outside the actions.
runtime! syntax/yaml.vim
unlet! b:current_syntax

syn case match

" Actions and comments stand anywhere, inside YAML's strings and comments too.
" A left trim marker is "-" and one white-space character after "{{"; a right
" one is a white-space character and "-" before "}}".
syn region yamlgenAction matchgroup=yamlgenDelimiter start="{{\%(-\%(\s\|$\)\@=\)\=" end="\%(\_s\zs-\)\=}}" containedin=ALLBUT,yamlgenComment,@yamlgenInside keepend contains=@yamlgenInside
" A comment also starts with "{{": defined after the action, it wins there.
syn region yamlgenComment start="{{\%(-\_s\)\=/\*" end="\*/\%(\_s-\)\=}}" containedin=ALL keepend contains=@Spell

syn cluster yamlgenInside contains=yamlgenKeyword,yamlgenConstant,yamlgenFunction,yamlgenIdentifier,yamlgenVariable,yamlgenField,yamlgenDot,yamlgenNumber,yamlgenString,yamlgenRawString,yamlgenChar,yamlgenOperator,yamlgenParen,yamlgenComma,yamlgenError

" Later rules win at the same position: the catch-all first.
syn match yamlgenError contained "[!#%&*/;<>?@[\\\]^{}~]"
syn match yamlgenIdentifier contained "\%(\a\|_\|[^\x00-\x7f]\)\%(\w\|[^\x00-\x7f]\)*"
syn match yamlgenDot contained "\."
syn match yamlgenField contained "\.\%(\d\)\@!\%(\w\|[^\x00-\x7f]\)\+"
syn match yamlgenVariable contained "\$\%(\w\|[^\x00-\x7f]\)*"
syn match yamlgenNumber contained "[+-]\=\%(\d\|\.\d\)[0-9a-zA-Z_.]*\%([+-][0-9a-zA-Z_.]*i\)\="
syn match yamlgenOperator contained ":=\|=\||"
syn match yamlgenParen contained "[()]"
syn match yamlgenComma contained ","
syn match yamlgenChar contained "'\%([^'\\]\|\\.\)*'"
syn region yamlgenString contained start=+"+ skip=+\\.+ end=+"+ oneline
syn region yamlgenRawString contained start=+`+ end=+`+

syn keyword yamlgenKeyword contained if else end range with define template block break continue
syn keyword yamlgenConstant contained nil true false
syn keyword yamlgenFunction contained and or not len index slice eq ne lt le gt ge
syn keyword yamlgenFunction contained print println printf html js urlquery call

hi def link yamlgenDelimiter PreProc
hi def link yamlgenComment Comment
hi def link yamlgenKeyword Statement
hi def link yamlgenConstant Constant
hi def link yamlgenFunction Function
hi def link yamlgenIdentifier Function
hi def link yamlgenVariable Identifier
hi def link yamlgenField Identifier
hi def link yamlgenDot Identifier
hi def link yamlgenNumber Number
hi def link yamlgenString String
hi def link yamlgenRawString String
hi def link yamlgenChar Character
hi def link yamlgenOperator Operator
hi def link yamlgenParen Delimiter
hi def link yamlgenComma Delimiter
hi def link yamlgenError Error

let b:current_syntax = "yamlgen"
