" yamlgen templates: YAML with {{ }} actions.
autocmd BufRead,BufNewFile *.yaml.tmpl,*.yml.tmpl,*.tmpl set filetype=yamlgen
