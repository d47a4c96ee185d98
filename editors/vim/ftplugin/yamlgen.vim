" yamlgen templates: YAML's settings, and comments written as {{/* */}}.
if exists("b:did_ftplugin")
  finish
endif
runtime! ftplugin/yaml.vim
let b:did_ftplugin = 1
setlocal commentstring={{/*\ %s\ */}}
let b:undo_ftplugin = get(b:, "undo_ftplugin", "") . "|setlocal commentstring<"
