package com.example;

/** A small object with an instance method and an instance field. */
public class Bundle {
    public int size = 1;

    public String getString(String key, String fallback) { return "channel".equals(key) ? "store" : fallback; }
}
