// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Kestan02 part writes or reads.
#ifndef KESTAN02_H
#define KESTAN02_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P0PU    = 0x86;
sfr P1PU    = 0x88;
sfr P0OD    = 0x89;
sfr P1OD    = 0x8A;
sfr P01DB   = 0x8B;
sfr P0FSRH  = 0x8C;
sfr P0FSRL  = 0x8D;
sfr P1FSR   = 0x8E;
sfr OSCCR   = 0x8F;
sfr ADCCRL  = 0x91;
sfr ADCCRH  = 0x92;
sfr ADCDRH  = 0x93;
sfr ADCDRL  = 0x94;
sfr IE1     = 0x95;
sfr IE2     = 0x96;
sfr IE3     = 0x97;
sfr BITCR   = 0x98;
sfr EIPOL0  = 0x99;
sfr EIPOL1  = 0x9A;
sfr LICRH   = 0x9B;
sfr TDLYRH  = 0x9C;
sfr TDLYRL  = 0x9D;
sfr TTXARH  = 0x9E;
sfr TTXARL  = 0x9F;
sfr TTXBRH  = 0xA0;
sfr TTXBRL  = 0xA1;
sfr TTXCRH  = 0xA2;
sfr TTXCRL  = 0xA3;
sfr TTXDRH  = 0xA4;
sfr TTXDRL  = 0xA5;
sfr TTXRRH  = 0xA6;
sfr TTXRRL  = 0xA7;
sfr TRXARH  = 0xA9;
sfr TRXARL  = 0xAA;
sfr TRXBRH  = 0xAB;
sfr TRXBRL  = 0xAC;
sfr TRXCRH  = 0xAD;
sfr TRXCRL  = 0xAE;
sfr TMINRH  = 0xAF;
sfr TMINRL  = 0xB0;
sfr TMAXRH  = 0xB1;
sfr TMAXRL  = 0xB2;
sfr TENDRH  = 0xB3;
sfr TENDRL  = 0xB4;
sfr T0CRH   = 0xB5;
sfr T0CRL   = 0xB6;
sfr T0ADRH  = 0xB7;
sfr T0ADRL  = 0xB8;
sfr T0BDRH  = 0xB9;
sfr T0BDRL  = 0xBA;
sfr T1CRH   = 0xBB;
sfr T1CRL   = 0xBC;
sfr T1ADRH  = 0xBD;
sfr T1ADRL  = 0xBE;
sfr T1BDRH  = 0xBF;
sfr T1BDRL  = 0xC0;
sfr WDTDR   = 0xC1;
sfr WDTCR   = 0xC2;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
