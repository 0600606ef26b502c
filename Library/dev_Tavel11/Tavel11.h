// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Tavel11 part writes or reads.
#ifndef TAVEL11_H
#define TAVEL11_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
// The compiler uses DPTR (DPL and DPH), ACC, B and PSW in the code it generates, so a value
// assigned to them from C may not survive the next statement.
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
// Has to stay at an address divisible by 8, because only those registers can be addressed by bit
// and EA is declared as bit 7 of this one. The bit address is 0xA8 + 7 = 0xAF; it does not clash
// with P4FSR, since bit and byte addresses are separate.
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P4      = 0x84;
sfr P5      = 0x85;
sfr P6      = 0x86;
// Skips 0x87, which PCON holds; the list steps over each core register in this way.
sfr P7      = 0x88;
sfr P8      = 0x89;
sfr P9      = 0x8A;
sfr P0IO    = 0x8B;
sfr P1IO    = 0x8C;
sfr P2IO    = 0x8D;
sfr P3IO    = 0x8E;
sfr P4IO    = 0x8F;
sfr P5IO    = 0x91;
sfr P6IO    = 0x92;
sfr P7IO    = 0x93;
sfr P8IO    = 0x94;
sfr P9IO    = 0x95;
sfr P0PU    = 0x96;
sfr P1PU    = 0x97;
sfr P2PU    = 0x98;
sfr P3PU    = 0x99;
sfr P4PU    = 0x9A;
sfr P5PU    = 0x9B;
sfr P6PU    = 0x9C;
sfr P7PU    = 0x9D;
sfr P8PU    = 0x9E;
sfr P9PU    = 0x9F;
sfr P0OD    = 0xA1;
sfr P1OD    = 0xA2;
sfr P2OD    = 0xA3;
sfr P3OD    = 0xA4;
sfr P4OD    = 0xA5;
sfr P5OD    = 0xA6;
sfr P6OD    = 0xA7;
// Ports 7 and 8 have no OD register here.
sfr P9OD    = 0xA9;
sfr P0DB    = 0xAA;
sfr P1DB    = 0xAB;
// There is no separate P0FSR or P3FSR.
sfr P03FSR  = 0xAC;
sfr P1FSR   = 0xAD;
sfr P2FSR   = 0xAE;
sfr P4FSR   = 0xAF;
sfr P5FSR   = 0xB1;
sfr P6FSR   = 0xB2;
sfr P7FSR   = 0xB3;
sfr P8FSR   = 0xB4;
sfr P9FSR   = 0xB5;
sfr OSCCR   = 0xB6;
sfr SCCR    = 0xB7;
sfr BITCR   = 0xB8;
// The order of the halves varies: ADCCRL comes before ADCCRH, but ADCDRH before ADCDRL. Use the
// names and never work out one half's address from the other.
sfr ADCCRL  = 0xB9;
sfr ADCCRH  = 0xBA;
sfr ADCDRH  = 0xBB;
sfr ADCDRL  = 0xBC;
sfr IE1     = 0xBD;
sfr IE2     = 0xBE;
sfr IE3     = 0xBF;
sfr BUZCR   = 0xC0;
sfr BUZDR   = 0xC1;
sfr EIPOL0  = 0xC2;
sfr EIPOL1L = 0xC3;
sfr EIPOL1H = 0xC4;
sfr LCDCRH  = 0xC5;
sfr LCDCRL  = 0xC6;
sfr LCDCCR  = 0xC7;
sfr SIOCR   = 0xC8;
sfr SIOPS   = 0xC9;
sfr T0CR    = 0xCA;
sfr T0DR    = 0xCB;
sfr T1CR    = 0xCC;
sfr T1DRH   = 0xCD;
sfr T1DRL   = 0xCE;
sfr CARCR   = 0xCF;
sfr T2CRH   = 0xD1;
sfr T2CRL   = 0xD2;
sfr T2ADRH  = 0xD3;
sfr T2ADRL  = 0xD4;
sfr T2BDRH  = 0xD5;
sfr T2BDRL  = 0xD6;
sfr T3CRH   = 0xD7;
sfr T3CRL   = 0xD8;
sfr T3ADRH  = 0xD9;
sfr T3ADRL  = 0xDA;
sfr T3BDRH  = 0xDB;
sfr T3BDRL  = 0xDC;
sfr UARTCR1 = 0xDD;
sfr UARTCR2 = 0xDE;
sfr UARTCR3 = 0xDF;
sfr UARTBD  = 0xE1;
sfr UARTST  = 0xE2;
sfr UARTDR  = 0xE3;
sfr WDTDR   = 0xE4;
sfr WDTCR   = 0xE5;
sfr WTCR    = 0xE6;
sfr WTDR    = 0xE7;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Changes only the EA bit, so the individual enable bits keep their values.
#define sei()   EA = 1

#endif
