// Keeps dv_core non-empty while its folders fill in.
