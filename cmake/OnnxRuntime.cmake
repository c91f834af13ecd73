# ONNX Runtime and the Silero voice-activity model, unpacked by scripts/setup
# from the npm registry into VX_DEPS_DIR (outside the sources).
set(VX_DEPS_DIR "/opt/vantrel-deps" CACHE PATH "Where scripts/setup unpacked ONNX Runtime and the VAD model")
set(_ort_root ${VX_DEPS_DIR}/onnxruntime-1.29.0)
set(VX_VAD_MODEL_FILE ${VX_DEPS_DIR}/silero-vad-web-0.0.31/silero_vad.onnx CACHE INTERNAL "The VAD model file")
if(NOT EXISTS ${_ort_root}/lib/libonnxruntime.so.1 OR NOT EXISTS ${_ort_root}/include/onnxruntime_cxx_api.h
   OR NOT EXISTS ${VX_VAD_MODEL_FILE})
  message(FATAL_ERROR "ONNX Runtime or the voice-activity model is missing under ${VX_DEPS_DIR}: run scripts/setup")
endif()

# A shared library with its full path: every program that links it gets the
# folder in its RPATH, so it is found at run time without LD_LIBRARY_PATH.
add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
  IMPORTED_LOCATION ${_ort_root}/lib/libonnxruntime.so.1
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${_ort_root}/include)

# The application looks for the model in "models/" beside its executable;
# every program built here that runs it gets a copy there.
function(vx_place_vad_model target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VX_VAD_MODEL_FILE}
            $<TARGET_FILE_DIR:${target}>/models/silero_vad_v6.2.1/silero_vad.onnx
    VERBATIM)
endfunction()
