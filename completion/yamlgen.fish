# fish completion for yamlgen: the options (one or two dashes), file names
# after -template-file and -output, and after -template the keys the
# program's lookup would find.

# The keys in the templates folder beside the real program file (links
# resolved, as the program resolves them), then in the working directory's:
# every *.yaml.tmpl name below the folder, without the suffix.
function __yamlgen_keys
    set -l program (commandline -opc)[1]
    string match -q -- '*/*' $program; or set program (command -s -- $program)
    set -l dirs $PWD/templates
    if test -n "$program"
        set dirs (path dirname (path resolve -- $program))/templates $dirs
    end
    for dir in $dirs
        test -d $dir; or continue
        for file in (find -L $dir -maxdepth 4 -type f -name '*.yaml.tmpl' 2>/dev/null)
            string replace -r '\.yaml\.tmpl$' '' -- (string replace -- $dir/ '' $file)
        end
    end
end

complete -c yamlgen -f
complete -c yamlgen -o template-file -l template-file -r -F -d 'template file path'
complete -c yamlgen -o template -l template -x -a '(__yamlgen_keys)' -d 'template key'
complete -c yamlgen -o output -l output -r -F -d 'output file path'
complete -c yamlgen -o vars -l vars -x -d 'k=v,k2=v2 ... (comma-separated)'
complete -c yamlgen -o h -o help -l help -d 'show the usage text'
