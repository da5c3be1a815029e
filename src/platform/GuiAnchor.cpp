// Keeps dv_gui non-empty while its folders fill in.
