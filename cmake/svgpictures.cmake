# render_svg_pictures(OUT_VAR SOURCE_DIR OUTPUT_DIR PREFIX NAME...): adds the build steps that
# render SOURCE_DIR/PREFIX/NAME.svg to OUTPUT_DIR/PREFIX/NAME.png with svgtopng (built by
# Clipdeck, with the build's own runtime folder) and puts the PNG paths in OUT_VAR.
function(render_svg_pictures out_var source_dir output_dir prefix)
    set(outputs)
    foreach(name IN LISTS ARGN)
        set(source ${source_dir}/${prefix}/${name}.svg)
        set(output ${output_dir}/${prefix}/${name}.png)
        get_filename_component(dir ${output} DIRECTORY)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${BUILD_PROGRAM_ENV} $<TARGET_FILE:svgtopng> ${source} ${output}
            DEPENDS svgtopng ${source}
            COMMENT "Rendering ${prefix}/${name}.png"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
